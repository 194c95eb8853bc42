// The document database tests' backends fixture (the private PostgreSQL server included),
// built into the road binaries too so their roads run against both backends the same way.
#include "masterserver/docdb/test_backends.cpp"
