#include "masterserver/net/peer.h"

#include "masterserver/net/message_helper.h"

namespace Vessik::Networking {

void IMsgDispatcher::SendMessage(std::int16_t opCode) {
  Message m = MessageHelper::Create(opCode);
  SendPlainMessage(m, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet) {
  SendMessage(opCode, packet, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet, DeliveryMethod method) {
  Message m = MessageHelper::Create(opCode, packet);
  SendPlainMessage(m, method);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet,
                                 ResponseCallback responseCallback) {
  SendMessage(opCode, packet, std::move(responseCallback), DefaultTimeoutSecs);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet,
                                 ResponseCallback responseCallback, int timeoutSecs) {
  Message m = MessageHelper::Create(opCode, packet);
  SendAcknowledgedMessage(m, std::move(responseCallback), timeoutSecs, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, ResponseCallback responseCallback) {
  Message m = MessageHelper::Create(opCode);
  SendAcknowledgedMessage(m, std::move(responseCallback), DefaultTimeoutSecs, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::vector<std::uint8_t> data) {
  Message m = MessageHelper::Create(opCode, std::move(data));
  SendPlainMessage(m, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::vector<std::uint8_t> data,
                                 ResponseCallback responseCallback) {
  SendMessage(opCode, std::move(data), std::move(responseCallback), DefaultTimeoutSecs);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::vector<std::uint8_t> data,
                                 ResponseCallback responseCallback, int timeoutSecs) {
  Message m = MessageHelper::Create(opCode, std::move(data));
  SendAcknowledgedMessage(m, std::move(responseCallback), timeoutSecs, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::string_view data) {
  Message m = MessageHelper::Create(opCode, data);
  SendPlainMessage(m, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::string_view data, ResponseCallback responseCallback) {
  SendMessage(opCode, data, std::move(responseCallback), DefaultTimeoutSecs);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::string_view data, ResponseCallback responseCallback,
                                 int timeoutSecs) {
  Message m = MessageHelper::Create(opCode, data);
  SendAcknowledgedMessage(m, std::move(responseCallback), timeoutSecs, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::int32_t data) {
  Message m = MessageHelper::Create(opCode, data);
  SendPlainMessage(m, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::int32_t data, ResponseCallback responseCallback) {
  SendMessage(opCode, data, std::move(responseCallback), DefaultTimeoutSecs);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, std::int32_t data, ResponseCallback responseCallback,
                                 int timeoutSecs) {
  Message m = MessageHelper::Create(opCode, data);
  SendAcknowledgedMessage(m, std::move(responseCallback), timeoutSecs, DeliveryMethod::Reliable);
}

}  // namespace Vessik::Networking
