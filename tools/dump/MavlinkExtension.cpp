// --mavlink: the ground station's MAVLink decoder riding along with the frame parser.
#include "Extensions.h"
#include "MavlinkDecoder.h"

namespace dump {
namespace {

// Feeds each chunk to the MAVLink decoder. The decoder calls mavlinkMessage for each message, and
// that callback appends one line to the output string passed with the chunk.
class MavlinkExtension : public DumpExtension, public orv::MavlinkListener {
 public:
  MavlinkExtension() { m_dec.setListener(this); }

  void chunk(const uint8_t* data, size_t n, std::string& out) override {
    // m_out is set only while the decoder runs, so a callback outside chunk prints nothing (see
    // the check before appending).
    m_out = &out;
    m_dec.MAV_DATA_ANL(data, n);
    m_out = nullptr;
  }

  void mavlinkMessage(const uint8_t* msg, size_t /*len*/, int lost) override {
    // The bytes read here are msg[2] sequence, msg[3] system id, msg[4] component id and msg[5]
    // message id, and the payload starts at msg + 6.
    const uint8_t id = msg[5];
    const uint8_t* p = msg + 6;
    JsonObject fields;
    // Message ids not listed below print an empty name and an empty fields object.
    const char* name = "";
    if (id == orv::kMavHeartbeat.msgid) {
      name = "HEARTBEAT";
      const auto m = orv::decodeHeartbeat(p);
      fields.addInt("custom_mode", m.custom_mode)
          .addInt("type", m.type)
          .addInt("autopilot", m.autopilot)
          .addInt("base_mode", m.base_mode)
          .addInt("system_status", m.system_status)
          .addInt("mavlink_version", m.mavlink_version);
    } else if (id == orv::kMavOpticalFlow.msgid) {
      name = "OPTICAL_FLOW";
      const auto m = orv::decodeOpticalFlow(p);
      // to_string formats time_usec in its own integer type, so it does not pass through addInt's
      // long long.
      fields.addRaw("time_usec", std::to_string(m.time_usec))
          .addFloat("flow_comp_m_x", m.flow_comp_m_x)
          .addFloat("flow_comp_m_y", m.flow_comp_m_y)
          .addFloat("ground_distance", m.ground_distance)
          .addInt("flow_x", m.flow_x)
          .addInt("flow_y", m.flow_y)
          .addInt("sensor_id", m.sensor_id)
          .addInt("quality", m.quality);
    } else if (id == orv::kMavOpticalFlowRad.msgid) {
      name = "OPTICAL_FLOW_RAD";
      const auto m = orv::decodeOpticalFlowRad(p);
      fields.addRaw("time_usec", std::to_string(m.time_usec))
          .addInt("integration_time_us", m.integration_time_us)
          .addFloat("integrated_x", m.integrated_x)
          .addFloat("integrated_y", m.integrated_y)
          .addFloat("integrated_xgyro", m.integrated_xgyro)
          .addFloat("integrated_ygyro", m.integrated_ygyro)
          .addFloat("integrated_zgyro", m.integrated_zgyro)
          .addInt("time_delta_distance_us", m.time_delta_distance_us)
          .addFloat("distance", m.distance)
          .addInt("temperature", m.temperature)
          .addInt("sensor_id", m.sensor_id)
          .addInt("quality", m.quality);
    }
    JsonObject line;
    line.addString("t", "mavlink")
        .addString("name", name)
        .addInt("msgid", id)
        .addInt("seq", msg[2])
        .addInt("sysid", msg[3])
        .addInt("compid", msg[4])
        .addInt("lost", lost)
        .addRaw("fields", fields.str());
    if (m_out) *m_out += line.str() + "\n";
  }

  // The state line gets the decoder's accepted-message count and its MAV_DATA_LOST counter.
  void addState(JsonObject& state) const override {
    state.addInt("mavlink_messages", static_cast<long long>(m_dec.accepted))
        .addInt("MAV_DATA_LOST", m_dec.MAV_DATA_LOST);
  }

 private:
  orv::MavlinkDecoder m_dec;
  std::string* m_out = nullptr;
};

}  // namespace

// Always returns a decoder and leaves *why untouched.
std::unique_ptr<DumpExtension> makeMavlinkExtension(std::string* /*why*/) {
  return std::make_unique<MavlinkExtension>();
}

}  // namespace dump
