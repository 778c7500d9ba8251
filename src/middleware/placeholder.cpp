namespace ostrel::middleware2 {}
