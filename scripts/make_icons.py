#!/usr/bin/env python3
"""Writes the program's icons (flat style: rounded tile, white strokes) into resources/icons."""
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "icons")

def tile(color, body, size=48):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 48 48">'
            f'<rect x="2" y="2" width="44" height="44" rx="10" fill="{color}"/>'
            f'<g fill="none" stroke="#fff" stroke-width="3" stroke-linecap="round" stroke-linejoin="round">{body}</g></svg>')

def dot(color, ring="#ffffff"):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">'
            f'<circle cx="24" cy="24" r="18" fill="{color}" stroke="{ring}" stroke-width="3"/>'
            '<circle cx="18" cy="18" r="5" fill="#fff" fill-opacity="0.45"/></svg>')

ICONS = {
    # main tabs
    "tab_rx1": tile("#2f7dd1", '<rect x="10" y="12" width="28" height="24" rx="3"/><path d="M15 20l5 4-5 4M23 29h9"/>'),
    "tab_rx2": tile("#6b57c9", '<rect x="9" y="14" width="30" height="8" rx="2"/><rect x="9" y="27" width="30" height="8" rx="2"/><path d="M17 14v8M26 27v8"/>'),
    "tab_wave": tile("#1e9c8a", '<path d="M8 30c4-14 8-14 11 0s7 14 10 0 7-14 11-2"/>'),
    "tab_wave3": tile("#1b8bb0", '<circle cx="24" cy="24" r="13"/><path d="M24 16v8l6 4"/>'),
    "tab_state": tile("#d0622f", '<path d="M10 32a14 14 0 0 1 28 0"/><path d="M24 32l7-10"/><circle cx="24" cy="32" r="2"/>'),
    "tab_set": tile("#4a6fa5", '<path d="M12 14h24M12 24h24M12 34h24"/><circle cx="18" cy="14" r="3" fill="#4a6fa5"/><circle cx="30" cy="24" r="3" fill="#4a6fa5"/><circle cx="21" cy="34" r="3" fill="#4a6fa5"/>'),
    "tab_control": tile("#c2455a", '<rect x="8" y="18" width="32" height="16" rx="8"/><path d="M16 22v8M12 26h8"/><circle cx="31" cy="24" r="1.5"/><circle cx="34" cy="28" r="1.5"/>'),
    "tab_excel": tile("#2e8b57", '<rect x="11" y="10" width="26" height="28" rx="2"/><path d="M11 19h26M11 28h26M20 10v28"/>'),
    "tab_other": tile("#7a7f87", '<rect x="11" y="11" width="10" height="10" rx="2"/><rect x="27" y="11" width="10" height="10" rx="2"/><rect x="11" y="27" width="10" height="10" rx="2"/><rect x="27" y="27" width="10" height="10" rx="2"/>'),
    "tab_config": tile("#55606e", '<circle cx="24" cy="24" r="6"/><path d="M24 9v5M24 34v5M9 24h5M34 24h5M13.4 13.4l3.5 3.5M31.1 31.1l3.5 3.5M13.4 34.6l3.5-3.5M31.1 16.9l3.5-3.5"/>'),
    # other functions
    "tab_wave2": tile("#8a5cc2", '<path d="M11 37V11M11 37h26"/><circle cx="18" cy="28" r="2"/><circle cx="25" cy="21" r="2"/><circle cx="32" cy="16" r="2"/>'),
    "tab_help": tile("#2f7dd1", '<path d="M18 18a6 6 0 1 1 8 5.6c-1.4.6-2 1.6-2 3.4"/><circle cx="24" cy="34" r="1.2"/>'),
    "tab_binup": tile("#b7791f", '<rect x="13" y="13" width="22" height="22" rx="3"/><path d="M24 30v-11M19 23l5-5 5 5M13 19h-4M13 29h-4M39 19h-4M39 29h-4"/>'),
    "tab_hdtest": tile("#5b6470", '<path d="M30 12a7 7 0 0 0-8 9L12 31a3 3 0 0 0 4 4l10-10a7 7 0 0 0 9-8l-4 4-4-1-1-4z"/>'),
    "tab_mavlink": tile("#0f8b8d", '<circle cx="24" cy="30" r="3"/><path d="M17 23a10 10 0 0 1 14 0M12 18a17 17 0 0 1 24 0"/>'),
    "tab_cam": tile("#c05621", '<rect x="9" y="16" width="30" height="20" rx="3"/><circle cx="24" cy="26" r="6"/><path d="M18 16l3-4h6l3 4"/>'),
    "tab_map": tile("#3a8f3a", '<path d="M9 14l9-4 12 4 9-4v24l-9 4-12-4-9 4z"/><path d="M18 10v24M30 14v24"/>'),
    # status images
    "status_link_closed": tile("#8a929c", '<path d="M17 12v8M31 12v8M13 20h22v6a11 11 0 0 1-22 0zM24 37v5"/>'),
    "status_link_open": tile("#1e9c5a", '<path d="M17 12v8M31 12v8M13 20h22v6a11 11 0 0 1-22 0zM24 37v5"/>'),
    "status_signal_poor": tile("#8a929c", '<path d="M12 36v-4M20 36v-9M28 36v-14M36 36v-20"/>'),
    "status_signal_good": tile("#1e9c5a", '<path d="M12 36v-4M20 36v-9M28 36v-14M36 36v-20"/>'),
    "status_red": dot("#d64545"),
    "status_green": dot("#22a35a"),
    "status_gps": tile("#2f7dd1", '<path d="M24 40s-11-10-11-18a11 11 0 0 1 22 0c0 8-11 18-11 18z"/><circle cx="24" cy="22" r="4"/>'),
    "status_spare": tile("#8a929c", '<circle cx="24" cy="24" r="4"/>'),
    "status_battery": tile("#d09a1f", '<rect x="9" y="16" width="27" height="16" rx="3"/><path d="M39 21v6M14 21v6M19 21v6M24 21v6"/>'),
    "status_clear": tile("#c2455a", '<path d="M14 16h20M20 16v-3h8v3M16 16l2 21h12l2-21M22 21v11M26 21v11"/>'),
    "app_logo": tile("#1e6fd9", '<path d="M10 24h28M24 10v28"/><circle cx="12" cy="12" r="4"/><circle cx="36" cy="12" r="4"/><circle cx="12" cy="36" r="4"/><circle cx="36" cy="36" r="4"/><circle cx="24" cy="24" r="4" fill="#fff"/>'),
    # window chrome
    "chrome_move": tile("#3a4350", '<path d="M24 10v28M10 24h28M19 15l5-5 5 5M19 33l5 5 5-5M15 19l-5 5 5 5M33 19l5 5-5 5"/>'),
    "chrome_max": tile("#3a4350", '<rect x="13" y="13" width="22" height="22" rx="2"/>'),
    "chrome_close": tile("#c23b3b", '<path d="M15 15l18 18M33 15l-18 18"/>'),
    "shop": tile("#e06a1b", '<path d="M12 18h24l-2 18H14zM18 18a6 6 0 0 1 12 0"/>'),
    "web": tile("#1e6fd9", '<circle cx="24" cy="24" r="13"/><path d="M11 24h26M24 11c-6 7-6 19 0 26M24 11c6 7 6 19 0 26"/>'),
    "protocol": tile("#2e8b57", '<rect x="12" y="9" width="24" height="30" rx="2"/><path d="M17 17h14M17 24h14M17 31h9"/>'),
    "scan": tile("#2f7dd1", '<circle cx="21" cy="21" r="9"/><path d="M28 28l9 9"/>'),
    "log": tile("#55606e", '<path d="M14 14h20M14 22h20M14 30h13"/>'),
}

def main():
    os.makedirs(OUT, exist_ok=True)
    for name, svg in ICONS.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(svg + "\n")

if __name__ == "__main__":
    main()
