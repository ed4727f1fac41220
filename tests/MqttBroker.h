// A real Mosquitto broker for a test, on 127.0.0.1 and a port that was free,
// with its configuration in a directory of the test's own; and mosquitto_sub
// to read back what reached it, as any other client would.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "tests/ScratchDir.h"

class MqttBroker {
public:
    // With user and password, only that user may connect.
    explicit MqttBroker(const std::string& user = "", const std::string& password = "")
        : port_(FreePort())
    {
        std::ofstream config(dir_.At("mosquitto.conf"));
        config << "listener " << port_ << " 127.0.0.1\npersistence false\nlog_dest none\n";
        if (user.empty()) {
            config << "allow_anonymous true\n";
        } else {
            const std::string passwords = dir_.At("passwords");
            const std::string command = "mosquitto_passwd -b -c '" + passwords + "' '" + user + "' '" + password + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            config << "allow_anonymous false\npassword_file " << passwords << "\n";
        }
        config.close();
        Start();
    }
    ~MqttBroker() { Stop(); }
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    int Port() const { return port_; }

    // Started on the same port, and listening on return.
    void Start()
    {
        pid_ = fork();
        if (pid_ == 0) {
            execl(THERMO_MOSQUITTO, "mosquitto", "-c", dir_.At("mosquitto.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && !Listening(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(Listening()) << "mosquitto does not listen on " << port_;
    }

    void Stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // What mosquitto_sub prints in `seconds` for topic, a message a line:
    // "<retained 0/1> <topic> <payload>". With count it stops after that
    // many messages.
    std::string Read(const std::string& topic, int seconds, int count = 0, const std::string& more = "") const
    {
        std::string command = "mosquitto_sub -h 127.0.0.1 -p " + std::to_string(port_) + " -q 1 -t '" + topic +
                              "' -F '%r %t %p' -W " + std::to_string(seconds) + " " + more;
        if (count)
            command += " -C " + std::to_string(count);
        std::string said;
        FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
        for (char chunk[512]; pipe && fgets(chunk, sizeof chunk, pipe);)
            said += chunk;
        if (pipe)
            pclose(pipe);
        return said;
    }

    // payload published retained on topic by mosquitto_pub, as another client would.
    void Publish(const std::string& topic, const std::string& payload) const
    {
        const std::string command = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(port_) + " -q 1 -r -t '" + topic +
                                    "' -m '" + payload + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // The retained messages under topic, as Read gives them.
    std::string Retained(const std::string& topic) const { return Read(topic, 1, 0, "--retained-only"); }

private:
    // A port below the range the kernel hands out to connecting sockets, so
    // that no client (nor a client connecting to itself while the broker is
    // stopped) takes it before the broker starts again on it.
    static int FreePort()
    {
        int low = 32768;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
        std::mt19937 pick{std::random_device{}()};
        for (int tries = 0; tries < 100; ++tries) {
            const int port = low > 11000 ? std::uniform_int_distribution(10000, low - 1)(pick) : 0;
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = Loopback(port);
            socklen_t size = sizeof address;
            const bool free = bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                              getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0;
            close(s);
            if (free)
                return ntohs(address.sin_port);
        }
        ADD_FAILURE() << "no free port for the broker";
        return 0;
    }

    bool Listening() const
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(port_);
        const bool ok = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(s);
        return ok;
    }

    ScratchDir dir_{"_broker"};
    const int port_;
    pid_t pid_ = -1;
};
