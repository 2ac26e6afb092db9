-- The item table of content v2: what the list screen shows.
return {
    {name = "Gem", icon = "gem", count = 12},
    {name = "Coin", icon = "coin", count = 250},
    {name = "Heart", icon = "heart", count = 3},
    {name = "Big gem", icon = "gem", count = 1},
    {name = "Gold coin", icon = "coin", count = 5},
    {name = "Heart locket", icon = "heart", count = 1},
    {name = "Gem shard", icon = "gem", count = 30},
    {name = "Coin stack", icon = "coin", count = 90},
    {name = "Coin pouch", icon = "coin", count = 40},
}
