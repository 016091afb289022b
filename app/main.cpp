// Start-up routine of the program (filled in with the windows).
int main() { return 0; }
