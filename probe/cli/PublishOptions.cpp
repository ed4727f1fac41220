#include "probe/cli/PublishOptions.h"

#include <CLI/CLI.hpp>

namespace Probe {
namespace {

const char* const kGroup = "Dashboards";

std::string NotEmpty(std::string& text) { return text.empty() ? "needs a value" : ""; }

CLI::Option* Add(CLI::App& app, const char* name, std::string& field, const char* type, const char* help)
{
    return app.add_option(name, field, help)->type_name(type)->check(CLI::Validator(NotEmpty, ""))->group(kGroup);
}

}  // namespace

void AddPublishOptions(CLI::App& app, WatchOptions& o)
{
    Add(app, "--prometheus", o.prometheusPath, "FILE",
        "after every period, rewrite FILE whole with the\nreadings, for Prometheus's textfile collector");
#ifdef THERMO_MQTT
    MqttOptions& m = o.mqtt;
    Add(app, "--mqtt", m.broker, "HOST[:PORT]",
        "publish every reading to this MQTT broker (port\n1883, or 8883 with --mqtt-cafile)");
    Add(app, "--mqtt-topic", m.topic, "PREFIX", "the topics' prefix; default ds162x/<host name>");
    Add(app, "--mqtt-discovery", m.discovery, "PREFIX|off",
        "Home Assistant's discovery prefix, or off;\ndefault homeassistant");
    Add(app, "--mqtt-user", m.user, "NAME", "log in to the broker as NAME");
    Add(app, "--mqtt-password-file", m.passwordFile, "FILE",
        "the password, from FILE; else from the\nenvironment's DS162X_MQTT_PASSWORD");
    Add(app, "--mqtt-cafile", m.caFile, "FILE", "TLS, trusting the CA certificates in FILE");
#endif
}

bool CheckPublishOptions(const CLI::App& app, const Options& o, std::string& error)
{
    for (const CLI::Option* given : app.parse_order()) {
        if (given->get_group() != kGroup)
            continue;
        const std::string name = given->get_name();
        if (!o.watch.on) {
            error = name + " goes with --watch";
            return false;
        }
        if (name.starts_with("--mqtt-") && o.watch.mqtt.broker.empty()) {
            error = name + " goes with --mqtt";
            return false;
        }
    }
    return true;
}

const char* PublishNotes()
{
#ifdef THERMO_MQTT
    return "Dashboards: MQTT states go to PREFIX/PORT/N (retained, QoS 1), with\n"
           "PREFIX/PORT/availability online or offline (also the last will) and, for\n"
           "Home Assistant, a retained discovery config per address where a chip\n"
           "answered (or named with --address). The password is never taken from\n"
           "the command line.\n";
#else
    return "Dashboards: this build has no MQTT (--mqtt); the Linux build has.\n";
#endif
}

}  // namespace Probe
