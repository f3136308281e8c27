#pragma once

// The session with a scripted conversion library: each call of the library answers the next status
// scripted for the file (1 writes the destination, and whatever extra files the script names, into
// the output folder), and records what it was given.

#include "04_Quillan/Utility/ScratchHome.h"

#include "DZVConverter/DZVConverter/CoreModule Interface/ConvertSession.h"
#include "DZVConverter/DZVConverter/Models/TargetFilesModel.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/ZAMPreference.h"

#include "platform/foundation/TestEnvironment.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ScriptedLibrary : public ConverterWrapper {
public:
    struct Call {
        std::filesystem::path source;
        std::filesystem::path destination;
        std::string password;
        std::filesystem::path workingDirectory;
    };

    using ConverterWrapper::ConverterWrapper;

    // The statuses of the file's calls, in order (1 when the script runs out).
    void script(const std::string& fileName, std::vector<std::int32_t> statuses)
    {
        std::lock_guard lock(m_mutex);
        m_statuses[fileName] = std::deque<std::int32_t>(statuses.begin(), statuses.end());
    }
    // Extra files a successful call writes beside the destination.
    void alsoWrite(std::vector<std::string> names) { m_extraFiles = std::move(names); }
    // Runs after a successful call has written its files, on the worker.
    void afterWriting(std::function<void()> hook) { m_afterWriting = std::move(hook); }

    std::vector<Call> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

protected:
    std::int32_t convertDZV(
        std::filesystem::path source, std::filesystem::path destination, std::string password) override
    {
        std::int32_t status = 1;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({source, destination, password, std::filesystem::current_path()});
            auto& statuses = m_statuses[source.filename().string()];
            if (!statuses.empty()) {
                status = statuses.front();
                statuses.pop_front();
            }
        }
        if (status >= 1) {
            std::ofstream(destination) << "converted " << source.filename().string();
            for (const std::string& name : m_extraFiles)
                std::ofstream(destination.parent_path() / name) << name;
            if (m_afterWriting)
                m_afterWriting();
        } else {
            std::ofstream(destination.parent_path() / "leftover.tmp") << "partial";
        }
        return status;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<std::int32_t>> m_statuses;
    std::vector<Call> m_calls;
    std::vector<std::string> m_extraFiles;
    std::function<void()> m_afterWriting;
};

// A scratch home (settings), a scratch temporary folder, a construction folder, a save folder stored
// as the converter's, three source files and a session over the scripted library.
class SessionFixture : public ScratchHome {
protected:
    void SetUp() override
    {
        ScratchHome::SetUp();
        // The bridge moves the process into the construction folder, which goes with the home.
        m_previousDirectory = std::filesystem::current_path();
        m_temporary.emplace("TMPDIR", (home() / "tmp").string());
        std::filesystem::create_directories(home() / "tmp");
        std::filesystem::create_directories(construction());
        std::filesystem::create_directories(save());
        std::filesystem::create_directories(sources());
        Preference::shared().setStoredSavePath(save());
        library = std::make_shared<ScriptedLibrary>(url(construction()));
        session = ConvertSession::create(library);
        model = std::make_shared<TargetFilesModel>();
        session->setTargetFilesModel(model);
    }
    void TearDown() override
    {
        session.reset();
        m_temporary.reset();
        std::filesystem::current_path(m_previousDirectory);
        ScratchHome::TearDown();
    }

    std::filesystem::path construction() const { return home() / "construction"; }
    std::filesystem::path save() const { return home() / "Converted"; }
    std::filesystem::path sources() const { return home() / "sources"; }
    static QUrl url(const std::filesystem::path& path)
    {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }

    // Lists the source files (made on disk) in order.
    void listFiles(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            std::ofstream(sources() / name) << "old " << name;
            model->add(url(sources() / name));
        }
    }

    // The names in the save folder, sorted.
    std::vector<std::string> saved() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(save()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<ScriptedLibrary> library;
    std::shared_ptr<ConvertSession> session;
    std::shared_ptr<TargetFilesModel> model;

private:
    std::optional<ScopedEnvironment> m_temporary;
    std::filesystem::path m_previousDirectory;
};
