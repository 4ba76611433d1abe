# The managed receive path fed arbitrary datagrams, for a server and a client endpoint.
quola_add_fuzzer(net_receive ${CMAKE_CURRENT_SOURCE_DIR}/net_receive_fuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/net_receive quola_net quola_test_socket)
