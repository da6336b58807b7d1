// Entry point of each filter program: the frame's `main`.
#include "frame.h"

int main() { return FilterMain(); }
