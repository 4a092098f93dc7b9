// Program entry: see app/ for the start-up sequence.
int main() { return 0; }
