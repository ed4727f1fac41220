// A TCP proxy on 127.0.0.1 between an MQTT client and a real broker, that
// sees the MQTT packets go by and can misbehave as a network or a broker
// does: swallow what the client sends (a link dead but not known dead),
// drop the broker's acknowledgements, hold them back for a while, accept
// and never answer, drop each connection right after the broker accepted
// it, or cut every connection at once. It keeps every packet it saw.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/MqttBroker.h"

class MqttProxy {
public:
    using Clock = std::chrono::steady_clock;
    enum class Mode { Pass, Swallow, DropAcks, Silent, CutAfterConnack };
    static constexpr std::uint8_t kConnack = 0x20, kPublish = 0x30, kPuback = 0x40, kDisconnect = 0xE0;

    struct Packet {
        std::uint8_t header;  // the first byte: type and flags
        std::string bytes;    // the whole packet
        bool toClient;
        bool passed;          // passed on (else swallowed or dropped)
        Clock::time_point at; // when it was passed on, or dropped
    };

    explicit MqttProxy(int brokerPort) : brokerPort_(brokerPort)
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = MqttBroker::Loopback(0);
        socklen_t size = sizeof address;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(listen(listener_, 8), 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        EXPECT_EQ(pipe2(wake_, O_CLOEXEC | O_NONBLOCK), 0);
        thread_ = std::thread([this] { Run(); });
    }
    ~MqttProxy()
    {
        stop_ = true;
        Wake();
        thread_.join();
        for (Link& link : links_)
            Close(link);
        close(listener_);
        close(wake_[0]);
        close(wake_[1]);
    }
    MqttProxy(const MqttProxy&) = delete;
    MqttProxy& operator=(const MqttProxy&) = delete;

    int Port() const { return port_; }
    void Set(Mode mode) { mode_ = mode; }
    void HoldAcks(std::chrono::milliseconds delay) { delayMs_ = static_cast<int>(delay.count()); }
    void Cut()
    {
        cut_ = true;
        Wake();
        while (cut_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int Accepted() const { return accepted_; }

    std::vector<Packet> Seen() const
    {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

    // The packet identifier of a PUBLISH at QoS 1 or 2, or of a PUBACK.
    static int PacketId(const Packet& p)
    {
        std::size_t at = 1;
        while (at < p.bytes.size() && (static_cast<std::uint8_t>(p.bytes[at]) & 0x80))
            ++at;
        ++at;  // past the remaining length
        if ((p.header & 0xF0) == kPublish && at + 2 <= p.bytes.size())
            at += 2 + (static_cast<std::uint8_t>(p.bytes[at]) << 8 | static_cast<std::uint8_t>(p.bytes[at + 1]));
        if (at + 2 > p.bytes.size())
            return -1;
        return static_cast<std::uint8_t>(p.bytes[at]) << 8 | static_cast<std::uint8_t>(p.bytes[at + 1]);
    }

    // The packets of a type (the header's high nibble) seen so far.
    std::vector<Packet> Seen(std::uint8_t type) const
    {
        std::vector<Packet> of;
        for (const Packet& p : Seen())
            if ((p.header & 0xF0) == type)
                of.push_back(p);
        return of;
    }

private:
    struct Link {
        int client = -1, broker = -1;
        std::string fromClient, fromBroker;
        std::deque<std::pair<Clock::time_point, std::string>> due;  // to the client
        bool closeAfterDue = false;
    };

    void Wake() { [[maybe_unused]] const auto n = write(wake_[1], "x", 1); }

    static void Close(Link& link)
    {
        if (link.client >= 0)
            close(link.client);
        if (link.broker >= 0)
            close(link.broker);
        link.client = link.broker = -1;
    }

    // The whole packets at the front of buffer, taken from it.
    static std::vector<std::string> Packets(std::string& buffer)
    {
        std::vector<std::string> packets;
        for (;;) {
            std::size_t length = 0, at = 1;
            bool whole = false;  // the remaining length's bytes are all there
            for (int shift = 0; at < buffer.size() && shift < 28 && !whole; shift += 7) {
                const auto byte = static_cast<std::uint8_t>(buffer[at++]);
                length |= static_cast<std::size_t>(byte & 0x7F) << shift;
                whole = !(byte & 0x80);
            }
            if (!whole || buffer.size() < at + length)
                return packets;
            packets.push_back(buffer.substr(0, at + length));
            buffer.erase(0, at + length);
        }
    }

    void Record(const std::string& packet, bool toClient, bool passed)
    {
        const std::lock_guard lock(mutex_);
        seen_.push_back({static_cast<std::uint8_t>(packet[0]), packet, toClient, passed, Clock::now()});
    }

    void Accept()
    {
        Link link;
        link.client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (link.client < 0)
            return;
        ++accepted_;
        if (mode_ != Mode::Silent) {
            link.broker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = MqttBroker::Loopback(brokerPort_);
            if (connect(link.broker, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                Close(link);
                return;
            }
        }
        links_.push_back(std::move(link));
    }

    // What one side sent; false when that side is gone.
    bool Read(Link& link, bool fromClient)
    {
        char chunk[4096];
        const ssize_t got = read(fromClient ? link.client : link.broker, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        std::string& buffer = fromClient ? link.fromClient : link.fromBroker;
        buffer.append(chunk, static_cast<std::size_t>(got));
        for (const std::string& packet : Packets(buffer)) {
            const auto type = static_cast<std::uint8_t>(packet[0] & 0xF0);
            if (fromClient) {
                const bool pass = mode_ != Mode::Swallow && link.broker >= 0;
                Record(packet, false, pass);
                if (pass && write(link.broker, packet.data(), packet.size()) < 0)
                    return false;
            } else if (mode_ == Mode::DropAcks && type == kPuback) {
                Record(packet, true, false);
            } else {
                link.due.emplace_back(Clock::now() + std::chrono::milliseconds(type == kPuback ? delayMs_.load() : 0),
                                      packet);
                link.closeAfterDue = link.closeAfterDue || (mode_ == Mode::CutAfterConnack && type == kConnack);
            }
        }
        return true;
    }

    // The broker's packets that are due, to the client; false to close.
    bool Deliver(Link& link)
    {
        while (!link.due.empty() && link.due.front().first <= Clock::now()) {
            const std::string packet = std::move(link.due.front().second);
            link.due.pop_front();
            if (write(link.client, packet.data(), packet.size()) < 0)
                return false;
            Record(packet, true, true);
        }
        return !(link.closeAfterDue && link.due.empty());
    }

    void Run()
    {
        while (!stop_) {
            if (cut_) {
                for (Link& link : links_)
                    Close(link);
                links_.clear();
                cut_ = false;
            }
            std::vector<pollfd> fds = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            for (const Link& link : links_) {
                fds.push_back({link.client, POLLIN, 0});
                fds.push_back({link.broker, static_cast<short>(link.broker >= 0 ? POLLIN : 0), 0});
            }
            poll(fds.data(), fds.size(), 10);
            char drain[64];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
            for (std::size_t i = 0; i < links_.size(); ++i) {
                Link& link = links_[i];
                bool open = true;
                if (fds[2 + 2 * i].revents)
                    open = Read(link, true);
                if (open && fds[3 + 2 * i].revents)
                    open = Read(link, false);
                if (open)
                    open = Deliver(link);
                if (!open)
                    Close(link);
            }
            std::erase_if(links_, [](const Link& link) { return link.client < 0; });
            if (fds[0].revents)
                Accept();
        }
    }

    const int brokerPort_;
    int listener_ = -1, port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<Mode> mode_{Mode::Pass};
    std::atomic<int> delayMs_{0};
    std::atomic<bool> stop_{false}, cut_{false};
    std::atomic<int> accepted_{0};
    std::vector<Link> links_;  // the proxy's thread's
    mutable std::mutex mutex_;
    std::vector<Packet> seen_;
    std::thread thread_;
};
