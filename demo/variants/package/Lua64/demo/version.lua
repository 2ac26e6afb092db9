-- Which content version this is; each version of the content ships its own copy.
return {name = "package", note = "the snapshot inside the application"}
