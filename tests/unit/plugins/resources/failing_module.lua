error("the module text failed", 0)
