-- Which content version this is; each version of the content ships its own copy.
return {name = "v1", note = "first update from the server"}
