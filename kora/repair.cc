namespace kora {}
