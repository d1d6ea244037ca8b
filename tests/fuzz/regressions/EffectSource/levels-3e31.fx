levels 3e31;
