#include <cstdio>
int main() { std::puts("hue headless"); }
