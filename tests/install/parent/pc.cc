// The parent's own pc library, named as one of the libraries' layers is in their tree.
int ParentPc() { return 2; }
