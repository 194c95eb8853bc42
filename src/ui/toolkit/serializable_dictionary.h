#pragma once
// SerializableDictionary<TKey, TValue>: a hash map whose whole state is plain arrays and
// integers, so that the field serializer stores it inside a component or a document and
// restores it unchanged, chains and free list included (no rehash on restore).
//
// Separate chaining over index links: _Buckets[b] is the first slot of bucket b's chain (-1:
// empty), _Next[i] the next slot of slot i's chain, or for a free slot the next free slot.
// _HashCodes[i] is the key's hash with the sign bit cleared, -1 for a free slot. _Count slots
// have been used (live and free), _FreeCount of them are free, first _FreeList. Every change
// increments _Version, which enumerators compare. Capacities are PrimeHelper's numbers: an
// empty map has 3 slots, and a full one grows to the first size at least twice its count.
//
// Errors are exceptions: a negative capacity (std::out_of_range naming "capacity"), a key that
// is none (a null pointer key; std::invalid_argument "key"), Add of a key already there
// (std::invalid_argument "Key already exists: <key>"), reading a missing key without a default
// (std::out_of_range with the key's text), a step of an enumerator after a change of the map
// (std::logic_error). A restored state whose links leave the arrays fails with
// std::runtime_error instead of reading outside them. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/fields.h"

struct PrimeHelper {
  static const std::array<int32_t, 72> Primes;
  static bool IsPrime(int32_t candidate);
  // The first table size at least min; beyond the table the first fitting prime from min.
  static int32_t GetPrime(int32_t min);
  static int32_t ExpandPrime(int32_t oldSize);
};

namespace serializable_dictionary_detail {

template <class T>
bool IsNone(const T& value) {
  if constexpr (std::is_pointer_v<T> || std::is_same_v<T, std::nullptr_t>) return value == nullptr;
  else if constexpr (requires { value == nullptr; }) return value == nullptr;
  else return false;
}

template <class T>
std::string Text(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string>) return std::string(value);
  else if constexpr (std::is_arithmetic_v<T>) return std::to_string(value);
  else if constexpr (requires(std::ostream& o) { o << value; }) {
    std::ostringstream out;
    out << value;
    return out.str();
  } else return "key";
}

}  // namespace serializable_dictionary_detail

template <class TKey, class TValue>
class SerializableDictionary {
 public:
  // Key equality and hashing; the key type's own unless given.
  struct Comparer {
    std::function<size_t(const TKey&)> hash = [](const TKey& k) { return std::hash<TKey>{}(k); };
    std::function<bool(const TKey&, const TKey&)> equals = [](const TKey& a, const TKey& b) { return a == b; };
  };
  using Pair = std::pair<TKey, TValue>;

  // The map's stored state.
  std::vector<int32_t> _Buckets;
  std::vector<int32_t> _HashCodes;
  std::vector<int32_t> _Next;
  int32_t _Count = 0;
  int32_t _Version = 0;
  int32_t _FreeList = -1;
  int32_t _FreeCount = 0;
  std::vector<TKey> _Keys;
  std::vector<TValue> _Values;

  SerializableDictionary() : SerializableDictionary(0) {}
  explicit SerializableDictionary(int32_t capacity, Comparer comparer = {}) : comparer_(std::move(comparer)) {
    if (capacity < 0) throw std::out_of_range("capacity");
    Initialize(capacity);
  }
  explicit SerializableDictionary(Comparer comparer) : SerializableDictionary(0, std::move(comparer)) {}
  // Sized for the other map's entries, then each pair added in its order.
  explicit SerializableDictionary(const SerializableDictionary* dictionary, Comparer comparer = {})
      : comparer_(std::move(comparer)) {
    if (!dictionary) throw std::invalid_argument("dictionary");
    Initialize(dictionary->Count());
    for (auto e = dictionary->GetEnumerator(); e.MoveNext();) Add(e.Current()->first, e.Current()->second);
  }

  int32_t Count() const { return _Count - _FreeCount; }
  int32_t capacity() const { return static_cast<int32_t>(_Buckets.size()); }
  bool IsReadOnly() const { return false; }

  const TValue& operator[](const TKey& key) const {
    const int32_t i = FindIndex(key);
    if (i < 0) throw std::out_of_range(serializable_dictionary_detail::Text(key));
    return _Values[i];
  }
  TValue Get(const TKey& key, const TValue& defaultValue) const {
    const int32_t i = FindIndex(key);
    return i < 0 ? defaultValue : _Values[i];
  }
  // Insert or replace.
  void Set(const TKey& key, TValue value) { Insert(key, std::move(value), false); }
  void Add(const TKey& key, TValue value) { Insert(key, std::move(value), true); }
  void Add(const Pair& pair) { Add(pair.first, pair.second); }

  bool ContainsKey(const TKey& key) const { return FindIndex(key) >= 0; }
  bool TryGetValue(const TKey& key, TValue& value) const {
    const int32_t i = FindIndex(key);
    value = i < 0 ? TValue{} : _Values[i];
    return i >= 0;
  }
  bool ContainsValue(const TValue& value) const {
    for (int32_t i = 0; i < _Count; ++i)
      if (_HashCodes[i] >= 0 && _Values[i] == value) return true;
    return false;
  }
  bool Contains(const Pair& pair) const {
    const int32_t i = FindIndex(pair.first);
    return i >= 0 && _Values[i] == pair.second;
  }

  std::vector<TKey> Keys() const {
    std::vector<TKey> out;
    for (int32_t i = 0; i < _Count; ++i)
      if (_HashCodes[i] >= 0) out.push_back(_Keys[i]);
    return out;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> out;
    for (int32_t i = 0; i < _Count; ++i)
      if (_HashCodes[i] >= 0) out.push_back(_Values[i]);
    return out;
  }
  std::unordered_map<TKey, TValue> AsDictionary() const {
    std::unordered_map<TKey, TValue> out;
    for (int32_t i = 0; i < _Count; ++i)
      if (_HashCodes[i] >= 0) out.emplace(_Keys[i], _Values[i]);
    return out;
  }
  void CopyTo(std::vector<Pair>* array, int32_t index) const {
    if (!array) throw std::invalid_argument("array");
    const auto length = static_cast<int32_t>(array->size());
    if (index < 0 || index > length)
      throw std::out_of_range("index = " + std::to_string(index) + " array.Length = " + std::to_string(length));
    if (length - index < Count())
      throw std::invalid_argument("The number of elements in the dictionary (" + std::to_string(Count()) +
                                  ") is greater than the available space from index to the end of the destination array " +
                                  std::to_string(length) + ".");
    for (int32_t i = 0; i < _Count; ++i)
      if (_HashCodes[i] >= 0) (*array)[index++] = Pair(_Keys[i], _Values[i]);
  }

  bool Remove(const TKey& key) {
    if (serializable_dictionary_detail::IsNone(key)) throw std::invalid_argument("key");
    if (_Buckets.empty()) return false;
    const int32_t hash = HashOf(key);
    const int32_t bucket = hash % capacity();
    int32_t previous = -1;
    int32_t steps = 0;
    for (int32_t i = _Buckets[bucket]; i >= 0; previous = i, i = _Next[i]) {
      Check(i, steps);
      if (_HashCodes[i] == hash && comparer_.equals(_Keys[i], key)) {
        if (previous < 0) _Buckets[bucket] = _Next[i];
        else _Next[previous] = _Next[i];
        _HashCodes[i] = -1;
        _Next[i] = _FreeList;
        _Keys[i] = TKey{};
        _Values[i] = TValue{};
        _FreeList = i;
        ++_FreeCount;
        ++_Version;
        return true;
      }
    }
    return false;
  }
  // Removes the entry of the pair's key, whatever its value.
  bool Remove(const Pair& pair) { return Remove(pair.first); }

  void Clear() {
    if (_Count < 1) return;
    std::fill(_Buckets.begin(), _Buckets.end(), -1);
    for (int32_t i = 0; i < _Count; ++i) {
      _Keys[i] = TKey{};
      _Values[i] = TValue{};
      _HashCodes[i] = 0;
      _Next[i] = 0;
    }
    _FreeList = -1;
    _FreeCount = 0;
    _Count = 0;
    ++_Version;
  }

  class Enumerator {
   public:
    explicit Enumerator(const SerializableDictionary* dictionary)
        : _Dictionary(dictionary), _Version(dictionary->_Version) {}
    bool MoveNext() {
      CheckVersion();
      while (_Index < _Dictionary->_Count) {
        const int32_t i = _Index++;
        if (_Dictionary->_HashCodes[i] >= 0) {
          _Current = Pair(_Dictionary->_Keys[i], _Dictionary->_Values[i]);
          return true;
        }
      }
      _Current.reset();
      _Index = _Dictionary->_Count + 1;
      return false;
    }
    const std::optional<Pair>& Current() const { return _Current; }
    void Reset() {
      CheckVersion();
      _Index = 0;
      _Current.reset();
    }

   private:
    void CheckVersion() const {
      if (_Dictionary->_Version != _Version)
        throw std::logic_error("Enumerator version " + std::to_string(_Version) + " != Dictionary version " +
                               std::to_string(_Dictionary->_Version));
    }
    const SerializableDictionary* _Dictionary;
    int32_t _Version;
    int32_t _Index = 0;
    std::optional<Pair> _Current;
  };
  Enumerator GetEnumerator() const { return Enumerator(this); }

  static void DeclareFields(engine::Fields<SerializableDictionary>& f) {
    f.Field("_Buckets", &SerializableDictionary::_Buckets)
        .Field("_HashCodes", &SerializableDictionary::_HashCodes)
        .Field("_Next", &SerializableDictionary::_Next)
        .Field("_Count", &SerializableDictionary::_Count)
        .Field("_Version", &SerializableDictionary::_Version)
        .Field("_FreeList", &SerializableDictionary::_FreeList)
        .Field("_FreeCount", &SerializableDictionary::_FreeCount)
        .Field("_Keys", &SerializableDictionary::_Keys)
        .Field("_Values", &SerializableDictionary::_Values);
  }

 private:
  void Initialize(int32_t capacity) {
    const int32_t size = PrimeHelper::GetPrime(capacity);
    _Buckets.assign(size, -1);
    _Keys.assign(size, TKey{});
    _Values.assign(size, TValue{});
    _HashCodes.assign(size, 0);
    _Next.assign(size, 0);
    _FreeList = -1;
  }

  int32_t HashOf(const TKey& key) const { return static_cast<int32_t>(comparer_.hash(key) & 0x7FFFFFFFu); }

  // A slot index read from the stored links, and the steps walked so far along one chain.
  void Check(int32_t i, int32_t& steps) const {
    const auto size = static_cast<int32_t>(_Buckets.size());
    if (i < 0 || i >= size || _HashCodes.size() != _Buckets.size() || _Next.size() != _Buckets.size() ||
        _Keys.size() != _Buckets.size() || _Values.size() != _Buckets.size() || ++steps > size)
      throw std::runtime_error("The dictionary's stored state is inconsistent");
  }

  int32_t FindIndex(const TKey& key) const {
    if (serializable_dictionary_detail::IsNone(key)) throw std::invalid_argument("key");
    if (_Buckets.empty()) return -1;
    const int32_t hash = HashOf(key);
    int32_t steps = 0;
    for (int32_t i = _Buckets[hash % capacity()]; i >= 0; i = _Next[i]) {
      Check(i, steps);
      if (_HashCodes[i] == hash && comparer_.equals(_Keys[i], key)) return i;
    }
    return -1;
  }

  void Insert(const TKey& key, TValue value, bool add) {
    if (serializable_dictionary_detail::IsNone(key)) throw std::invalid_argument("key");
    if (_Buckets.empty()) Initialize(0);
    const int32_t hash = HashOf(key);
    int32_t bucket = hash % capacity();
    int32_t steps = 0;
    for (int32_t i = _Buckets[bucket]; i >= 0; i = _Next[i]) {
      Check(i, steps);
      if (_HashCodes[i] == hash && comparer_.equals(_Keys[i], key)) {
        if (add) throw std::invalid_argument("Key already exists: " + serializable_dictionary_detail::Text(key));
        _Values[i] = std::move(value);
        ++_Version;
        return;
      }
    }
    int32_t slot;
    if (_FreeCount > 0) {
      slot = _FreeList;
      steps = 0;
      Check(slot, steps);
      _FreeList = _Next[slot];
      --_FreeCount;
    } else {
      if (_Count == capacity()) {
        Resize();
        bucket = hash % capacity();
      }
      slot = _Count++;
    }
    _HashCodes[slot] = hash;
    _Next[slot] = _Buckets[bucket];
    _Keys[slot] = key;
    _Values[slot] = std::move(value);
    _Buckets[bucket] = slot;
    ++_Version;
  }

  void Resize() {
    const int32_t size = PrimeHelper::ExpandPrime(_Count);
    _Buckets.assign(size, -1);
    _HashCodes.resize(size, 0);
    _Next.resize(size, 0);
    _Keys.resize(size, TKey{});
    _Values.resize(size, TValue{});
    for (int32_t i = 0; i < _Count; ++i) {
      if (_HashCodes[i] < 0) continue;
      const int32_t bucket = _HashCodes[i] % size;
      _Next[i] = _Buckets[bucket];
      _Buckets[bucket] = i;
    }
  }

  Comparer comparer_;
};
