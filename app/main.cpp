#include <cstdio>
int main() { std::puts("pgw52"); return 0; }
