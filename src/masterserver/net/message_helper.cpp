#include "masterserver/net/message_helper.h"

#include <array>
#include <atomic>
#include <mutex>

namespace Vessik::Networking {

namespace {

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
  installed.push_back(factory);
  Current().store(factory.get(), std::memory_order_release);
}

IMessageFactory& MessageHelper::Factory() { return *Current().load(std::memory_order_acquire); }

Message MessageHelper::Create(std::int16_t opCode, std::int32_t value) {
  std::array<std::uint8_t, 4> data;
  EndianBitConverter::Big.Store(value, data.data());
  return Factory().Create(opCode, Payload(std::span<const std::uint8_t>(data)));
}

}  // namespace Vessik::Networking
