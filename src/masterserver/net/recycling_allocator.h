#pragma once
// An allocator that keeps freed single-object blocks on a per-thread list and hands them out
// again, so objects made once per message (received messages) cost no heap call in steady
// state. Under AddressSanitizer it passes straight through, so use-after-free stays visible.

#include <cstddef>
#include <new>

namespace Vessik::Networking {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kRecycleBlocks = false;
#else
inline constexpr bool kRecycleBlocks = true;
#endif

template <class T>
class RecyclingAllocator {
 public:
  using value_type = T;

  RecyclingAllocator() noexcept = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (kRecycleBlocks && n == 1) {
      FreeList& list = List();
      if (list.head != nullptr) {
        Node* node = list.head;
        list.head = node->next;
        --list.count;
        return reinterpret_cast<T*>(node);
      }
    }
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(Block))));
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (kRecycleBlocks && n == 1 && !Dead()) {
      FreeList& list = List();
      if (list.count < kMaxKept) {
        Node* node = reinterpret_cast<Node*>(p);
        node->next = list.head;
        list.head = node;
        ++list.count;
        return;
      }
    }
    ::operator delete(p, std::align_val_t(alignof(Block)));
  }

  template <class U>
  friend bool operator==(const RecyclingAllocator&, const RecyclingAllocator<U>&) noexcept {
    return true;
  }

 private:
  static constexpr std::size_t kMaxKept = 256;
  struct Node {
    Node* next;
  };
  union Block {
    Node node;
    alignas(T) unsigned char storage[sizeof(T)];
  };
  static_assert(sizeof(T) >= sizeof(Node), "block too small to recycle");

  struct FreeList {
    Node* head = nullptr;
    std::size_t count = 0;
    ~FreeList() {
      Dead() = true;
      while (head != nullptr) {
        Node* next = head->next;
        ::operator delete(head, std::align_val_t(alignof(Block)));
        head = next;
      }
    }
  };
  static FreeList& List() {
    thread_local FreeList list;
    return list;
  }
  // Set once the thread's list is gone: blocks freed later in thread exit go to the heap.
  static bool& Dead() {
    thread_local bool dead = false;
    return dead;
  }
};

}  // namespace Vessik::Networking
