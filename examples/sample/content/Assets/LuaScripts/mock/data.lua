-- Mock data for offline play.
return { players = { "Ann", "Bo", "Cy" } }
