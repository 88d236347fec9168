// The consumer's program: the check of check.cc, linked in or from the consumer's library.
int RunCheck();

int main() { return RunCheck(); }
