/*
 * Plays the USB side of cameras with buttons, and a process table, in memory. A test scripts
 * cameras with attach, detach and setAnswer; the code under test registers with watch, learns of
 * later changes when it calls handleEvents, then reads descriptors and polls with controlRequest.
 * Cameras are looked up by identity.key, so a key must be unique among those attached. The process
 * fake works on a plain list that terminate shortens, and it notes launches without starting
 * anything.
 */
#pragma once

// Document cameras with head buttons on a script: attached and detached by the test, each with a
// serial-number descriptor, a VideoControl interface or none, and button bytes that the status
// requests read. Every request is recorded.

#include "04_Quillan/Camera/VykUSBTransport.h"

#include "platform/ipc/ProcessControl.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class FakeVykTransport : public VykUSBTransport {
public:
    struct Camera {
        VykUSBDeviceIdentity identity;
        std::optional<platform::Bytes> serialDescriptor;
        std::optional<std::uint8_t> videoControlInterface = std::uint8_t(0);
        // What each status request answers; none: the request fails.
        std::optional<platform::Bytes> answer;
    };
    struct Request {
        std::string key;
        std::uint8_t bmRequestType, bRequest;
        std::uint16_t wValue, wIndex, wLength;
    };

    // A serial-number string descriptor of the text.
    static platform::Bytes serialDescriptorOf(const std::string& text)
    {
        // The first byte is the whole length, two header bytes plus two per character, so "QRT3"
        // gives 10. The high byte of each UTF-16 unit is zero, so the text must be ASCII, and at
        // most 126 characters for the length to fit its byte.
        platform::Bytes bytes {std::uint8_t(2 + 2 * text.size()), 0x03};
        for (char c : text) {
            bytes.push_back(std::uint8_t(c));
            bytes.push_back(0);
        }
        return bytes;
    }

    // Attaches a camera; watches learn of it at their next handleEvents.
    Camera& attach(Camera camera)
    {
        m_cameras.push_back(camera);
        m_pending.push_back({true, camera.identity});
        // Points into the vector, so use it before the next attach or detach.
        return m_cameras.back();
    }
    void detach(const std::string& key)
    {
        std::erase_if(m_cameras, [&](const Camera& c) { return c.identity.key == key; });
        // Just the key is known here, so vendor and product are zero; handleEvents therefore
        // passes departures to every watch without comparing them.
        m_pending.push_back({false, {0, 0, 0, key}});
    }
    Camera* camera(const std::string& key)
    {
        auto found =
            std::find_if(m_cameras.begin(), m_cameras.end(), [&](const Camera& c) { return c.identity.key == key; });
        return found == m_cameras.end() ? nullptr : &*found;
    }
    // The key must belong to an attached camera.
    void setAnswer(const std::string& key, std::optional<platform::Bytes> answer) { camera(key)->answer = answer; }

    std::optional<int> watch(std::uint16_t vendor, std::uint16_t product, Attached attached, Detached detached) override
    {
        if (failWatch)
            return std::nullopt;
        const int id = m_nextWatch++;
        // Registered before the callbacks run. A camera attached earlier is reported at once, and
        // again by the next handleEvents if its arrival is still pending, so the receiver must
        // cope with hearing of one key twice.
        m_watches[id] = {vendor, product, attached, detached};
        // Walks a copy, so a callback may attach or detach cameras.
        for (const Camera& c : std::vector<Camera>(m_cameras))
            if (c.identity.vendorID == vendor && c.identity.productID == product)
                attached(c.identity);
        return id;
    }
    void unwatch(int id) override { m_watches.erase(id); }
    void handleEvents() override
    {
        // Taken out first, so an event that a callback queues waits for the next handleEvents
        // instead of changing the list being walked.
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (const auto& [arrived, identity] : pending)
            for (const auto& [id, w] : std::map(m_watches))
                if (!arrived)
                    w.detached(identity.key);
                else if (w.vendor == identity.vendorID && w.product == identity.productID)
                    w.attached(identity);
    }
    std::optional<platform::Bytes> serialNumberDescriptor(const VykUSBDeviceIdentity& device) override
    {
        Camera* c = camera(device.key);
        return c ? c->serialDescriptor : std::nullopt;
    }
    std::optional<std::uint8_t> videoControlInterface(const VykUSBDeviceIdentity& device) override
    {
        Camera* c = camera(device.key);
        return c ? c->videoControlInterface : std::nullopt;
    }
    bool controlRequest(const VykUSBDeviceIdentity& device, platform::UsbDeviceRequest& request) override
    {
        // Recorded before the lookup, so requests to a detached or failing camera show up too.
        requests.push_back(
            {device.key, request.bmRequestType, request.bRequest, request.wValue, request.wIndex, request.wLength});
        Camera* c = camera(device.key);
        if (!c || !c->answer)
            return false;
        // Cuts the answer to the caller's buffer: two bytes against a wLength of 1 give one byte
        // and a wLenDone of 1.
        const std::size_t count = std::min<std::size_t>(c->answer->size(), request.wLength);
        std::copy_n(c->answer->begin(), count, request.pData);
        request.wLenDone = std::uint32_t(count);
        return true;
    }

    std::size_t watchCount() const { return m_watches.size(); }

    bool failWatch = false;
    std::vector<Request> requests;

private:
    struct Watch {
        std::uint16_t vendor = 0, product = 0;
        Attached attached;
        Detached detached;
    };
    std::vector<Camera> m_cameras;
    // True marks an arrival, false a departure.
    std::vector<std::pair<bool, VykUSBDeviceIdentity>> m_pending;
    std::map<int, Watch> m_watches;
    int m_nextWatch = 1;
};

// Processes on a script; records what is signalled and started.
class FakeProcessControl : public platform::ProcessControl {
public:
    std::vector<Process> processes;
    uid_t user = 1000;
    std::vector<pid_t> signalled;
    std::vector<std::filesystem::path> launched;

    std::vector<Process> runningProcesses() override { return processes; }
    uid_t currentUserID() const override { return user; }
    bool terminate(const Process& process) override
    {
        signalled.push_back(process.pid);
        // Later calls of runningProcesses no longer show it; lists handed out before are copies
        // and stay as they were.
        std::erase_if(processes, [&](const Process& p) { return p.pid == process.pid; });
        return true;
    }
    bool launch(const std::filesystem::path& executable) override
    {
        launched.push_back(executable);
        return true;
    }
};
