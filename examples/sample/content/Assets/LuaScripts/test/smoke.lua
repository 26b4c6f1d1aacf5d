-- A smoke check the test module offers to scripts.
return { ok = true }
