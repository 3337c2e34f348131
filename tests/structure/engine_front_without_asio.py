"""The engine's front is all the desktop includes of the engine: it must not bring in Asio, or
every desktop file that hosts the engine would parse the event loop's headers again."""
import subprocess
import sys

compiler, source_dir = sys.argv[1], sys.argv[2]
dependencies = subprocess.run(
    [compiler, "-std=c++20", "-I", source_dir, "-M", "-x", "c++",
     f"{source_dir}/server/engine/engine.hpp"],
    check=True, capture_output=True, text=True).stdout
asio = sorted({word for word in dependencies.split() if "boost/asio" in word})
if asio:
    sys.exit("server/engine/engine.hpp includes Asio:\n  " + "\n  ".join(asio[:10]))
print("server/engine/engine.hpp includes no Asio header")
