// The document database tests' backends fixture (the private PostgreSQL server included),
// built into this binary too so the match road runs against both backends the same way.
#include "masterserver/docdb/test_backends.cpp"
