/* ORVEX ground station protocol: flight-controller side, in plain C.
 * Frames: AA AA (flight controller -> ground station) or AA AF (ground station -> flight
 * controller), function byte, length byte, payload, sum byte (low 8 bits of the sum of all
 * bytes before it). Multi-byte values are sent most significant byte first. */
#include <stdint.h>

/* Supplied by your board: writes n bytes to the serial port of the ground station link. */
void Uart_Send(const uint8_t *data, uint8_t n);

static uint8_t data_to_send[64];

/* Rounds half away from zero, then keeps the value in the 16- or 32-bit range. */
static int32_t Round_To_Int(double v, double lo, double hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return (int32_t)(v < 0 ? v - 0.5 : v + 0.5);
}

static uint8_t Put_16(uint8_t cnt, uint16_t v) {
  data_to_send[cnt++] = (uint8_t)(v >> 8);
  data_to_send[cnt++] = (uint8_t)(v & 0xFF);
  return cnt;
}

static uint8_t Put_32(uint8_t cnt, uint32_t v) {
  cnt = Put_16(cnt, (uint16_t)(v >> 16));
  return Put_16(cnt, (uint16_t)(v & 0xFFFF));
}

/* Header and function; the length byte is filled in by Send_Frame. */
static uint8_t Begin_Frame(uint8_t fun) {
  data_to_send[0] = 0xAA;
  data_to_send[1] = 0xAA;
  data_to_send[2] = fun;
  data_to_send[3] = 0;
  return 4;
}

static void Send_Frame(uint8_t cnt) {
  uint8_t sum = 0;
  uint8_t i;
  data_to_send[3] = (uint8_t)(cnt - 4);
  for (i = 0; i < cnt; i++) sum += data_to_send[i];
  data_to_send[cnt++] = sum;
  Uart_Send(data_to_send, cnt);
}

/* 0x01 STATUS: angles in degrees (x100), ultrasonic altitude in m (x1000), barometric
 * altitude (x100, 32 bits), armed state 0xA1 (armed) or 0xA0 (locked). */
void Send_Status(float angle_rol, float angle_pit, float angle_yaw, float alt_csb, float alt_prs,
                 uint8_t armed) {
  uint8_t cnt = Begin_Frame(0x01);
  cnt = Put_16(cnt, (uint16_t)(int16_t)Round_To_Int(angle_rol * 100.0, -32768, 32767));
  cnt = Put_16(cnt, (uint16_t)(int16_t)Round_To_Int(angle_pit * 100.0, -32768, 32767));
  cnt = Put_16(cnt, (uint16_t)(int16_t)Round_To_Int(angle_yaw * 100.0, -32768, 32767));
  cnt = Put_16(cnt, (uint16_t)(int16_t)Round_To_Int(alt_csb * 1000.0, -32768, 32767));
  cnt = Put_32(cnt, (uint32_t)Round_To_Int(alt_prs * 100.0, -2147483648.0, 2147483647.0));
  data_to_send[cnt++] = armed ? 0xA1 : 0xA0;
  Send_Frame(cnt);
}

/* 0x02 SENSER: accelerometer, gyroscope and magnetometer raw counts. */
void Send_Senser(int16_t a_x, int16_t a_y, int16_t a_z, int16_t g_x, int16_t g_y, int16_t g_z,
                 int16_t m_x, int16_t m_y, int16_t m_z) {
  uint8_t cnt = Begin_Frame(0x02);
  cnt = Put_16(cnt, (uint16_t)a_x);
  cnt = Put_16(cnt, (uint16_t)a_y);
  cnt = Put_16(cnt, (uint16_t)a_z);
  cnt = Put_16(cnt, (uint16_t)g_x);
  cnt = Put_16(cnt, (uint16_t)g_y);
  cnt = Put_16(cnt, (uint16_t)g_z);
  cnt = Put_16(cnt, (uint16_t)m_x);
  cnt = Put_16(cnt, (uint16_t)m_y);
  cnt = Put_16(cnt, (uint16_t)m_z);
  Send_Frame(cnt);
}

/* 0x03 RCDATA: THR, YAW, ROL, PIT, AUX1 ... AUX6 as received (1000 ... 2000). */
void Send_RCData(const uint16_t rc[10]) {
  uint8_t cnt = Begin_Frame(0x03);
  uint8_t i;
  for (i = 0; i < 10; i++) cnt = Put_16(cnt, rc[i]);
  Send_Frame(cnt);
}

/* 0x05 POWER: battery voltage in V and current in A, both x100. */
void Send_Power(float votage, float current) {
  uint8_t cnt = Begin_Frame(0x05);
  cnt = Put_16(cnt, (uint16_t)Round_To_Int(votage * 100.0, 0, 65535));
  cnt = Put_16(cnt, (uint16_t)Round_To_Int(current * 100.0, 0, 65535));
  Send_Frame(cnt);
}

/* 0x06 MOTO: the eight motor outputs (0 ... 1000). */
void Send_MotoPWM(const int16_t pwm[8]) {
  uint8_t cnt = Begin_Frame(0x06);
  uint8_t i;
  for (i = 0; i < 8; i++) cnt = Put_16(cnt, (uint16_t)pwm[i]);
  Send_Frame(cnt);
}

/* 0x10 ... 0x15 PID1 ... PID6: group 1 ... 6 carries PID rows 3*group-2 ... 3*group, each
 * as P, I, D (P and D x100, I x1000). */
void Send_PID(uint8_t group, const uint16_t pid[9]) {
  uint8_t cnt = Begin_Frame((uint8_t)(0x0F + group));
  uint8_t i;
  for (i = 0; i < 9; i++) cnt = Put_16(cnt, pid[i]);
  Send_Frame(cnt);
}

/* 0xF0 with 0xBA: acknowledges a received frame by its sum byte (check = 0x00, sum). */
void Send_Check(uint16_t check) {
  uint8_t cnt = Begin_Frame(0xF0);
  data_to_send[cnt++] = 0xBA;
  cnt = Put_16(cnt, check);
  Send_Frame(cnt);
}

/* What the parser below fills in; your flight code reads it. */
uint8_t cmd_calibrate;    /* 0x01: 1 acc, 2 gyro, 4 compass, 5 barometer */
uint8_t read_request;     /* 0x02: 1 = send the PID groups */
uint16_t rc_uplink[10];   /* 0x03: THR, YAW, ROL, PIT, AUX1 ... AUX6 */
uint16_t pid_rows[18][3]; /* 0x10 ... 0x15: P, I, D of rows 1 ... 18 */

/* Checks and decodes one whole uplink frame of num bytes. */
void Data_Receive_Anl(const uint8_t *data_buf, uint8_t num) {
  uint8_t sum = 0;
  uint8_t i;
  if (num < 5 || num != data_buf[3] + 5) return;
  for (i = 0; i < num - 1; i++) sum += data_buf[i];
  if (sum != data_buf[num - 1]) return;
  if (data_buf[0] != 0xAA || data_buf[1] != 0xAF) return;

  if (data_buf[2] == 0x01 && data_buf[3] == 1) {
    cmd_calibrate = data_buf[4];
  } else if (data_buf[2] == 0x02 && data_buf[3] == 1) {
    read_request = data_buf[4];
  } else if (data_buf[2] == 0x03 && data_buf[3] == 20) {
    for (i = 0; i < 10; i++)
      rc_uplink[i] = (uint16_t)((data_buf[4 + 2 * i] << 8) | data_buf[5 + 2 * i]);
  } else if (data_buf[2] >= 0x10 && data_buf[2] <= 0x15 && data_buf[3] == 18) {
    uint8_t first = (uint8_t)(3 * (data_buf[2] - 0x10));
    for (i = 0; i < 9; i++)
      pid_rows[first + i / 3][i % 3] = (uint16_t)((data_buf[4 + 2 * i] << 8) | data_buf[5 + 2 * i]);
    /* The ground station waits for this before it sends the next group. */
    Send_Check(sum);
  }
}

/* Feed every received byte here (from the serial interrupt, for example). */
void Data_Receive_Prepare(uint8_t data) {
  static uint8_t rx_buf[64];
  static uint8_t data_len = 0, data_cnt = 0, state = 0;

  if (state == 0 && data == 0xAA) {
    state = 1;
    rx_buf[0] = data;
  } else if (state == 1 && data == 0xAF) {
    state = 2;
    rx_buf[1] = data;
  } else if (state == 2 && data < 0xF1) {
    state = 3;
    rx_buf[2] = data;
  } else if (state == 3 && data < 50) {
    state = data ? 4 : 5;
    rx_buf[3] = data;
    data_len = data;
    data_cnt = 0;
  } else if (state == 4 && data_len > 0) {
    data_len--;
    rx_buf[4 + data_cnt++] = data;
    if (data_len == 0) state = 5;
  } else if (state == 5) {
    state = 0;
    rx_buf[4 + data_cnt] = data;
    Data_Receive_Anl(rx_buf, (uint8_t)(data_cnt + 5));
  } else {
    state = (data == 0xAA) ? 1 : 0;
    rx_buf[0] = data;
  }
}
