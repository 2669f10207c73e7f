# Copies the text file IN to OUT with the documentation directory of an install
# under /usr named as DOCDIR, the one this build installs to:
#   cmake -DIN=docs/dialshift.1 -DOUT=build/doc/dialshift.1 -DDOCDIR=/usr/local/share/doc/dialshift -P NameDocDir.cmake
file(READ "${IN}" text)
string(REPLACE "/usr/share/doc/dialshift" "${DOCDIR}" text "${text}")
file(WRITE "${OUT}" "${text}")
