// Bounded map that forgets the entry used least recently when it grows past
// its capacity.  Not synchronised: a cache shared between threads is guarded
// by its owner.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace db {

template <typename Key, typename Value, typename Hash = std::hash<Key>> class LruCache {
public:
    explicit LruCache(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) { }

    std::size_t size() const { return order_.size(); }
    std::size_t capacity() const { return capacity_; }
    bool contains(const Key& k) const { return index_.count(k) != 0; }

    // The value of `k`, now the most recently used; nullptr when absent.
    Value* find(const Key& k)
    {
        auto it = index_.find(k);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    // Removes `k` and hands its value over; nothing when absent.
    std::optional<Value> take(const Key& k)
    {
        auto it = index_.find(k);
        if (it == index_.end()) return std::nullopt;
        std::optional<Value> v(std::move(it->second->second));
        order_.erase(it->second);
        index_.erase(it);
        return v;
    }

    // Adds `k` as the most recently used (an entry already there is kept and
    // `v` dropped); the least recently used entries beyond the capacity go.
    // Returns the value now held for `k`.
    Value& put(Key k, Value v)
    {
        if (Value* held = find(k)) return *held;
        order_.emplace_front(k, std::move(v));
        index_.emplace(std::move(k), order_.begin());
        while (order_.size() > capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return order_.front().second;
    }

    void clear()
    {
        index_.clear();
        order_.clear();
    }

private:
    using Entry = std::pair<Key, Value>;
    std::size_t capacity_;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
};

} // namespace db
