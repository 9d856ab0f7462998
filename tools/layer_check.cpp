// Linked with every object of one layer and the layers below it: the link
// fails when the layer calls anything above it.
int main() { return 0; }
