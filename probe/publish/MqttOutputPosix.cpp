#include "probe/publish/MqttOutput.h"

#include <ostream>

#include "probe/Messages.h"
#include "probe/publish/MqttPublisher.h"

namespace Probe {
namespace {

class MqttOutput : public PeriodSink {
public:
    MqttOutput(MqttSettings settings, const MqttNames& names, const std::vector<std::uint8_t>& addresses, bool named,
               std::ostream& err)
        : publisher_(std::move(settings), names, addresses, named), err_(err)
    {
    }

    bool Start()
    {
        std::string why;
        if (publisher_.Start(why))
            return true;
        err_ << "ds162x-probe: " << Shown(why) << "\n";
        return false;
    }

    void Take(const std::vector<Row>& rows) override
    {
        for (const Row& row : rows)
            publisher_.Publish(row.time, row.result);
        publisher_.PeriodDone();
        for (const std::string& line : publisher_.News())
            err_ << "ds162x-probe: " << Shown(line) << "\n";
    }

    bool Finish(std::ostream& err) override
    {
        publisher_.Stop();
        const MqttPublisher::Counts c = publisher_.Counted();
        err << "  MQTT: " << c.published << (c.published == 1 ? " reading" : " readings") << " published";
        if (c.unconnected + c.unacknowledged) {
            err << ", " << c.unconnected + c.unacknowledged << " not (";
            if (c.unconnected)
                err << c.unconnected << " with no connection then" << (c.unacknowledged ? ", " : "");
            if (c.unacknowledged)
                err << c.unacknowledged << " never acknowledged by the broker";
            err << ")";
        }
        err << "\n";
        return true;
    }

private:
    MqttPublisher publisher_;
    std::ostream& err_;
};

}  // namespace

bool OpenMqttOutput(const Options& options, std::ostream& err, std::unique_ptr<PeriodSink>& output)
{
    output.reset();
    if (options.watch.mqtt.broker.empty())
        return true;
    MqttSettings settings;
    std::string why;
    if (!SettleMqtt(options.watch.mqtt, settings, why)) {
        err << "ds162x-probe: " << Shown(why) << "\n";
        return false;
    }
    const MqttNames names{settings.prefix, options.port, HostName(), settings.discovery,
                          ExpireAfter(options.watch.interval)};
    if (const std::string bad = CheckTopics(names); !bad.empty()) {
        err << "ds162x-probe: " << Shown(bad) << "\n";
        return false;
    }
    auto mqtt = std::make_unique<MqttOutput>(std::move(settings), names, SelectedAddresses(options),
                                             !options.addresses.empty(), err);
    if (!mqtt->Start())
        return false;
    output = std::move(mqtt);
    return true;
}

}  // namespace Probe
