# Writes the hash companion of a program: its SHA-256 in lower-case hexadecimal and the
# file name, one per line. Run as: cmake -DPROGRAM=<file> -DHASH_FILE=<file> -P writetoolhash.cmake
file(SHA256 ${PROGRAM} digest)
string(TOLOWER ${digest} digest)
get_filename_component(name ${PROGRAM} NAME)
file(WRITE ${HASH_FILE} "${digest}\n${name}\n")
