/*
 * Builds outgoing messages from plain values, packets and engine messages, and implements the
 * SendMessage and Respond forms on top of that. Each form asks MessageHelper for a message, which
 * comes from the one factory installed for the process, then passes it to a plain or an
 * acknowledged send, or to the Respond form that takes a built message. Engine messages are the
 * special case: their body may fail to write, so those forms check for a missing message first.
 */
#include "masterserver/net/message_helper.h"

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "engine/core/debug.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"

namespace Vessik::Networking {

namespace {

// Holds the current factory as a raw pointer in an atomic, so reading it takes no lock of its own.
// Both statics are built on first call, which lets messages be created before any SetFactory.
std::atomic<IMessageFactory*>& Current() {
  static MessageFactory defaultFactory;
  static std::atomic<IMessageFactory*> current{&defaultFactory};
  return current;
}

}  // namespace

void MessageHelper::SetFactory(std::shared_ptr<IMessageFactory> factory) {
  // Factories stay alive for the process: another thread may still be using the previous one.
  static std::mutex lock;
  static std::vector<std::shared_ptr<IMessageFactory>> installed;
  std::lock_guard guard(lock);
  // The list takes ownership before the pointer is published, so a thread that loads it finds a
  // factory that is kept alive. The factory must not be null, because Factory() dereferences the
  // stored pointer.
  installed.push_back(factory);
  Current().store(factory.get(), std::memory_order_release);
}

// The acquire load pairs with the release store in SetFactory: a thread that sees the new pointer
// also sees the factory's finished construction.
IMessageFactory& MessageHelper::Factory() { return *Current().load(std::memory_order_acquire); }

// The bytes are big-endian whatever the host's order, so 258 gives 0, 0, 1, 2.
Message MessageHelper::Create(std::int16_t opCode, std::int32_t value) {
  std::array<std::uint8_t, 4> data;
  EndianBitConverter::Big.Store(value, data.data());
  return Factory().Create(opCode, Payload(std::span<const std::uint8_t>(data)));
}

std::optional<Message> MessageHelper::Create(std::int16_t opCode, const engine::MessageBase& message) {
  // A writer of its own per message: the bytes are copied into the payload at once anyway,
  // and a shared one would tie this to one thread.
  engine::NetworkWriter writer;
  message.Serialize(writer);
  // A writer that failed yields no message at all, so a partly written body is not sent.
  if (writer.Failed()) return std::nullopt;
  return Factory().Create(opCode, Payload(writer.AsSpan()));
}

// The sending and answering forms that build their message from plain values live with the
// helper rather than with the peer and the received message, so that those two stay below
// the factory that creates received messages.
void IMsgDispatcher::SendMessage(std::int16_t opCode) {
  Message m = MessageHelper::Create(opCode);
  SendPlainMessage(m, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet) {
  SendMessage(opCode, packet, DeliveryMethod::Reliable);
}

// The message needs a name because SendPlainMessage takes it by non-const reference.
void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet, DeliveryMethod method) {
  Message m = MessageHelper::Create(opCode, packet);
  SendPlainMessage(m, method);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet,
                                 ResponseCallback responseCallback) {
  SendMessage(opCode, packet, std::move(responseCallback), DefaultTimeoutSecs);
}

// The forms with a callback end in SendAcknowledgedMessage and always use Reliable delivery; only
// the timeout can be chosen.
void IMsgDispatcher::SendMessage(std::int16_t opCode, const ISerializablePacket& packet,
                                 ResponseCallback responseCallback, int timeoutSecs) {
  Message m = MessageHelper::Create(opCode, packet);
  SendAcknowledgedMessage(m, std::move(responseCallback), timeoutSecs, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, ResponseCallback responseCallback) {
  Message m = MessageHelper::Create(opCode);
  SendAcknowledgedMessage(m, std::move(responseCallback), DefaultTimeoutSecs, DeliveryMethod::Reliable);
}

// data is taken by value and moved on, so a caller that moves its vector in pays for no copy on
// the way to the payload.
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

// The text's bytes are copied into the payload, so the view needs to stay valid only during the
// call.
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

// The reply carries the op code of the message it answers. The status is handed on separately to
// the form that takes a built message.
void IIncommingMessage::Respond(std::vector<std::uint8_t> data, ResponseStatus statusCode) {
  Message reply = MessageHelper::Create(OpCode(), std::move(data));
  Respond(reply, statusCode);
}

void IIncommingMessage::Respond(const ISerializablePacket& packet, ResponseStatus statusCode) {
  Message reply = MessageHelper::Create(OpCode(), packet);
  Respond(reply, statusCode);
}

// The reply has no body, so the status is the whole answer.
void IIncommingMessage::Respond(ResponseStatus statusCode) {
  Message reply = MessageHelper::Create(OpCode());
  Respond(reply, statusCode);
}

void IIncommingMessage::Respond(std::string_view text, ResponseStatus statusCode) {
  Message reply = MessageHelper::Create(OpCode(), text);
  Respond(reply, statusCode);
}

void IIncommingMessage::Respond(std::int32_t value, ResponseStatus statusCode) {
  Message reply = MessageHelper::Create(OpCode(), value);
  Respond(reply, statusCode);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const engine::MessageBase& message) {
  SendMessage(opCode, message, DeliveryMethod::Reliable);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const engine::MessageBase& message, DeliveryMethod method) {
  std::optional<Message> m = MessageHelper::Create(opCode, message);
  // This form has no callback and returns nothing, so the log line is the only sign that the
  // message was dropped.
  if (!m) {
    engine::Debug::LogError("Message " + std::to_string(opCode) + " not sent: its body could not be written");
    return;
  }
  SendPlainMessage(*m, method);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const engine::MessageBase& message,
                                 ResponseCallback responseCallback) {
  SendMessage(opCode, message, std::move(responseCallback), DefaultTimeoutSecs);
}

void IMsgDispatcher::SendMessage(std::int16_t opCode, const engine::MessageBase& message,
                                 ResponseCallback responseCallback, int timeoutSecs) {
  std::optional<Message> m = MessageHelper::Create(opCode, message);
  // The callback is moved away only on the success path below. On failure it is still intact and
  // runs at once, before SendMessage returns, with a null message.
  if (!m) {
    engine::Debug::LogError("Message " + std::to_string(opCode) + " not sent: its body could not be written");
    // The caller hears of the failure as of any other request that did not go out.
    if (responseCallback) responseCallback(ResponseStatus::Failed, nullptr);
    return;
  }
  SendAcknowledgedMessage(*m, std::move(responseCallback), timeoutSecs, DeliveryMethod::Reliable);
}

void IIncommingMessage::Respond(const engine::MessageBase& message, ResponseStatus statusCode) {
  std::optional<Message> reply = MessageHelper::Create(OpCode(), message);
  if (!reply) {
    engine::Debug::LogError("The answer to " + std::to_string(OpCode()) + " could not be written");
    // The sender still gets an answer instead of waiting for its timeout. This reply is plain
    // text, which needs no engine writer, and it carries Error in place of the caller's
    // statusCode.
    Respond("The answer could not be written", ResponseStatus::Error);
    return;
  }
  Respond(*reply, statusCode);
}

// Turns a failure recorded by the reader into an exception. Thrown inside a packet handler, it is
// caught and logged by PacketHandlerTable::Dispatch.
void IIncommingMessage::ThrowIfFailed(const engine::NetworkReader& reader) {
  if (reader.Failed()) throw std::out_of_range(reader.Failure());
}

std::int32_t IIncommingMessage::ReadEngineListCount(engine::NetworkReader& reader) {
  const std::int32_t count = reader.ReadInt32();
  // The read must be known to have succeeded before count is judged.
  ThrowIfFailed(reader);
  // The bound holds for elements that take at least one byte each: with 10 bytes left, a count of
  // 10 passes and 11 is refused. This stops a corrupt count before a caller sizes a list by it.
  if (count < 0 || count > reader.Remaining()) throw std::out_of_range("List count is larger than its data");
  return count;
}

}  // namespace Vessik::Networking
