select ':x', "::y" from dual where a = :b /* :c */ -- :d
 and e = ::f