/*
 * Counts each call of each operation and, when a count matches a failure planned with fail(),
 * returns a FileError instead of handing the call to the real FileOps. Plans and counts are kept
 * per Op; create_folders and make_folders share the CreateFolders counter, so one sequence of call
 * numbers covers both.
 */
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
    // CreateFolders counts folder creation with missing parents, by path or below a handle.
    enum class Op { CreateFolders, CreateNewFolder, CopyFile, Move, RemoveAll, RemoveFile };

    // Fails the `nth` call (counted from 1) of `op` with `description`.
    void fail(Op op, int nth, std::string description = "Input/output error (os error 5)") {
        // Planning the same call again replaces its description. fail never resets the count, so
        // nth counts from the object's first call, and a number already passed never fires.
        failures_[op][nth] = std::move(description);
    }
    // Failed calls are included, because planned increments the count before it looks for a plan.
    int calls(Op op) const {
        auto it = counts_.find(op);
        return it == counts_.end() ? 0 : it->second;
    }

    platform::FileResult<void> create_folders(const std::filesystem::path& folder) override {
        if (auto failed = planned(Op::CreateFolders)) return *failed;
        return FileOps::create_folders(folder);
    }
    platform::FileResult<platform::FolderHandle> create_new_folder(
        const std::filesystem::path& folder) override {
        // The planned error is a FileResult<void>, so handle-returning operations rewrap its
        // error() in their own result type.
        if (auto failed = planned(Op::CreateNewFolder)) return std::unexpected(failed->error());
        return FileOps::create_new_folder(folder);
    }
    platform::FileResult<platform::FolderHandle> make_folders(const platform::FolderHandle& base,
                                                              std::string_view relative) override {
        // make_folders counts as CreateFolders too; fail(CreateFolders, 2) fails whichever of
        // create_folders and make_folders runs second.
        if (auto failed = planned(Op::CreateFolders)) return std::unexpected(failed->error());
        return FileOps::make_folders(base, relative);
    }
    platform::FileResult<void> copy_file(const std::filesystem::path& from,
                                         const platform::FolderHandle& folder,
                                         std::string_view name) override {
        if (auto failed = planned(Op::CopyFile)) return *failed;
        return FileOps::copy_file(from, folder, name);
    }
    platform::FileResult<void> remove_file(const platform::FolderHandle& folder,
                                           std::string_view name) override {
        if (auto failed = planned(Op::RemoveFile)) return *failed;
        return FileOps::remove_file(folder, name);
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
        // Counting happens on every call, planned or not, so call numbers match the order in which
        // the install makes its calls.
        const int n = ++counts_[op];
        auto it = failures_[op].find(n);
        if (it == failures_[op].end()) return std::nullopt;
        return platform::FileResult<void>(std::unexpected(platform::FileError{it->second, false}));
    }

    // For each Op, a map from a call number to the description that call fails with.
    std::map<Op, std::map<int, std::string>> failures_;
    std::map<Op, int> counts_;
};

}  // namespace hub::testing
