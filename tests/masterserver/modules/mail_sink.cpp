// The registration of the types the header of the same name declares.
#include "masterserver/modules/mail_sink.h"

KORVANE_DEFINE_TYPE(Vessik::MasterServer::Testing::MailSink)
