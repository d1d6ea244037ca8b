int a = 5e29;
