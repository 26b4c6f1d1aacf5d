package com.morvane.ferlow.player;

import java.util.Objects;
import java.util.function.Function;

/** Shows tests how values cross the bridge in each direction. */
public class Values {
    public Values() {}

    /** 0 null, 1 Boolean, 2 Integer, 3 Long, 4 Double, 5 String, 6 anything else. */
    public int Kind(Object value) {
        if (value == null) return 0;
        if (value instanceof Boolean) return 1;
        if (value instanceof Integer) return 2;
        if (value instanceof Long) return 3;
        if (value instanceof Double) return 4;
        if (value instanceof String) return 5;
        return 6;
    }

    /** 1 when the function hands the value back equal (same boxed type and value), else 0. */
    public int RoundTrip(Function<Object, Object> f, Object value) {
        return Objects.equals(f.apply(value), value) ? 1 : 0;
    }

    /** Hands the function the boxed kinds the host reads as int or double. */
    public int Narrow(Function<Object, Object> f) {
        f.apply((short) 3);
        f.apply((byte) 4);
        f.apply('A');
        f.apply(1.5f);
        return 4;
    }
}
