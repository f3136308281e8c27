/*
 * Keeps an ordered list of file URLs and reports each change to a delegate. Every method takes the
 * same mutex, and changes call the delegate while still holding it, so a slow delegate holds up
 * the other threads that use the list.
 */
#include "DZVConverter/DZVConverter/Models/TargetFilesModel.h"

#include <algorithm>

std::shared_ptr<TargetFilesModelDelegate> TargetFilesModel::delegate() const
{
    std::lock_guard lock(m_mutex);
    // The list holds the delegate weakly, so this gives null once its owner has let it go.
    return m_delegate.lock();
}

void TargetFilesModel::setDelegate(const std::shared_ptr<TargetFilesModelDelegate>& delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

std::vector<QUrl> TargetFilesModel::targetFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_targetFiles;
}

int TargetFilesModel::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_targetFiles.size());
}

std::optional<QUrl> TargetFilesModel::get(int index) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_targetFiles.size()))
        return std::nullopt;
    return m_targetFiles[index];
}

void TargetFilesModel::add(const QUrl& file)
{
    // The delegate is told under the lock, so that notices of changes on two threads keep their order.
    std::lock_guard lock(m_mutex);
    // A full list and a duplicate are both ignored silently, and the delegate hears nothing.
    if (static_cast<int>(m_targetFiles.size()) >= kMaximumFiles ||
        std::find(m_targetFiles.begin(), m_targetFiles.end(), file) != m_targetFiles.end())
        return;
    m_targetFiles.push_back(file);
    if (const auto listener = m_delegate.lock())
        listener->targetFilesModelDidAddedAt(file, static_cast<int>(m_targetFiles.size()) - 1);
}

std::optional<QUrl> TargetFilesModel::remove(int index)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_targetFiles.size()))
        return std::nullopt;
    // Copied before the erase, which would invalidate a reference into the vector.
    const QUrl file = m_targetFiles[index];
    m_targetFiles.erase(m_targetFiles.begin() + index);
    if (const auto listener = m_delegate.lock())
        listener->targetFilesModelDidRemovedAt(file, index);
    return file;
}

void TargetFilesModel::removeAll()
{
    std::lock_guard lock(m_mutex);
    // Each removal notifies separately, so three files give three notices, all with index 0. The
    // nested lock relies on the recursive mutex.
    while (!m_targetFiles.empty())
        remove(0);
}
