-- Which content version this is; each version of the content ships its own copy.
return {name = "v2", note = "second update: new banner, new item"}
