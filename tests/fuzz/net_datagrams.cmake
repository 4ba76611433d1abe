# The raw and managed receive paths fed runs of datagrams from several senders.
quola_add_fuzzer(net_datagrams ${CMAKE_CURRENT_SOURCE_DIR}/net_datagrams_fuzz.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/net_datagrams quola_net quola_test_socket)
