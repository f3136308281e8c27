#pragma once

// The list of chosen old-format files: at most ten, never one twice. Its delegate hears of every
// addition and removal on the changing thread, right after the change and in the order of the
// changes. Reads and changes are guarded: the conversion worker removes the files it converted while
// the main thread reads the list.

#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TargetFilesModelDelegate {
public:
    virtual ~TargetFilesModelDelegate() = default;
    virtual void targetFilesModelDidAddedAt(const QUrl& file, int index) = 0;
    virtual void targetFilesModelDidRemovedAt(const QUrl& file, int index) = 0;
};

class TargetFilesModel {
public:
    static constexpr int kMaximumFiles = 10;

    std::shared_ptr<TargetFilesModelDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<TargetFilesModelDelegate>& delegate);

    // A copy of the list.
    std::vector<QUrl> targetFiles() const;
    int count() const;
    std::optional<QUrl> get(int index) const;
    // Appends the file unless the list is full or holds it already.
    void add(const QUrl& file);
    std::optional<QUrl> remove(int index);
    void removeAll();

private:
    // Recursive: a delegate may read the list while it is told of a change.
    mutable std::recursive_mutex m_mutex;
    std::weak_ptr<TargetFilesModelDelegate> m_delegate;
    std::vector<QUrl> m_targetFiles;
};
