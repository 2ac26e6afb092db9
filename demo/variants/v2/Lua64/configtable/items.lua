-- The item table of content v2: what the list screen shows.
return {
    {name = "Gem", icon = "gem", count = 12},
    {name = "Coin", icon = "coin", count = 250},
    {name = "Heart", icon = "heart", count = 3},
    {name = "Big gem", icon = "gem", count = 1},
    {name = "Coin pouch", icon = "coin", count = 40},
}
