#pragma once
// The messages completed by one read, kept back to back in one buffer: a read
// of many short messages costs two allocations, not one per message, and
// crosses to the main thread as one piece.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Script::Network {

class MessageBatch {
public:
    void Append(const char* data, size_t size) {
        text_.append(data, size);
        ends_.push_back(text_.size());
    }
    void Append(std::string_view message) { Append(message.data(), message.size()); }
    void Reserve(size_t bytes, size_t messages) {
        text_.reserve(bytes);
        ends_.reserve(messages);
    }

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Message i, without its line feed; valid while the batch lives unchanged.
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    std::vector<std::string> ToStrings() const {
        std::vector<std::string> out;
        out.reserve(size());
        for (size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
        return out;
    }

private:
    std::string text_;
    std::vector<size_t> ends_;  // where each message ends in text_
};

}  // namespace Script::Network
