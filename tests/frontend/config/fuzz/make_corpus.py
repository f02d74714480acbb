#!/usr/bin/env python3
"""Writes the seed corpus of the mmWave configuration file fuzz target: python3 make_corpus.py corpus/

The sample configuration (config/mmwave_cascade_default.txt) is copied in as sample_cascade; the other
seeds are the line rules' edges: long lines, CR LF, sub-frame blocks, LUT sections, bare '=' and binary."""
import shutil
import sys
from pathlib import Path

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
shutil.copy(Path(__file__).resolve().parents[4] / "config" / "mmwave_cascade_default.txt", out / "sample_cascade")
seeds = {
    "long_comment_with_key": "frameCount=2\n#" + "-" * 254 + "frameCount=9\n",
    "long_key_and_value": "frameCount" + "k" * 150 + "=5\nframeCount=" + "9" * 150 + "\n",
    "crlf_and_blank_lines": "\r\n\r\nCascadeDeviceMap=15\r\n   \r\nIsFlashConnected=0\r\n",
    "advanced_frame_blocks": "numOfSubFrames=9\nforceProfileIdx=0\nnumOfChirps=6\nnumAdcSamplesAF=256\n"
                             "numChirpsInDataPacket=1\nforceProfileIdx=1\nnumAdcSamplesAF=128\n"
                             "numChirpsInDataPacket=2\nnumOfSubFrames=-3\nforceProfileIdx=0\n",
    "lut_sections": "".join(f"{n}_LUTAddrOff=4\n{n}_ParamSize=2\n{n}_ParamScale=1\n{n}_Data1=1.5\n{n}_Data2=-2\n"
                            f"{n}_Data3=1e308\n{n}_Data4=nan\n"
                            for n in ["ProfileConfig", "StartFreqConfig", "TxEnConfig", "Tx2PhShiftConfig"]),
    "profiles_and_chirps": "".join(f"profileId={i}\nstartFreqConst=1435388860\nrxGain=30\n" for i in range(6)) +
                           "".join(f"chirpStartIdx={i}\ntxEnable=1\n" for i in range(20)),
    "equals_only": "=\n==\n=a=\na==b\nkey=value=more\n",
}
for name, text in seeds.items():
    (out / name).write_text(text)
(out / "binary").write_bytes(bytes(range(256)) * 3)
