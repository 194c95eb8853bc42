// The registration of the types the header of the same name declares.
#include "masterserver/net/test_host.h"

KORVANE_DEFINE_TYPE(Vessik::MasterServer::Testing::TestHost)
