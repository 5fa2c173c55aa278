#pragma once
// A FileOps that does the real work but fails chosen calls, so that the restore paths of an
// install can be driven while running as root, where permissions cannot make anything fail.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/file_ops.hpp"

namespace hub::testing {

class FailingFileOps : public platform::FileOps {
  public:
    enum class Op { CreateFolders, CopyFile, Move, RemoveAll };

    // Fails the `nth` call (counted from 1) of `op` with `description`.
    void fail(Op op, int nth, std::string description = "Input/output error (os error 5)") {
        failures_[op][nth] = std::move(description);
    }
    int calls(Op op) const {
        auto it = counts_.find(op);
        return it == counts_.end() ? 0 : it->second;
    }

    platform::FileResult<void> create_folders(const std::filesystem::path& folder) override {
        if (auto failed = planned(Op::CreateFolders)) return *failed;
        return FileOps::create_folders(folder);
    }
    platform::FileResult<void> copy_file(const std::filesystem::path& from,
                                         const std::filesystem::path& to) override {
        if (auto failed = planned(Op::CopyFile)) return *failed;
        return FileOps::copy_file(from, to);
    }
    platform::FileResult<void> move(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override {
        if (auto failed = planned(Op::Move)) return *failed;
        return FileOps::move(from, to);
    }
    platform::FileResult<void> remove_all(const std::filesystem::path& path) override {
        if (auto failed = planned(Op::RemoveAll)) return *failed;
        return FileOps::remove_all(path);
    }

  private:
    std::optional<platform::FileResult<void>> planned(Op op) {
        const int n = ++counts_[op];
        auto it = failures_[op].find(n);
        if (it == failures_[op].end()) return std::nullopt;
        return platform::FileResult<void>(std::unexpected(platform::FileError{it->second, false}));
    }

    std::map<Op, std::map<int, std::string>> failures_;
    std::map<Op, int> counts_;
};

}  // namespace hub::testing
