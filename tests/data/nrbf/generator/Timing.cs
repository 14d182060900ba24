// Times the reference serializer (BinaryFormatter) on the benchmark's record: three maps of
// 1,000 entries each, serialized to memory and read back.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

public static class Timing
{
    static SerializedGame Record()
    {
        var g = new SerializedGame();
        g.progress = 40;
        g.playerPosition = new SerializedVector(12.5f, -3.25f, 0f);
        var maps = new Dictionary<string, bool>[3];
        string[] prefixes = { "plant", "hint", "trigger" };
        for (int m = 0; m < 3; ++m)
        {
            maps[m] = new Dictionary<string, bool>();
            for (int i = 0; i < 1000; ++i) maps[m][prefixes[m] + "_" + i] = i % 3 == 0;
        }
        g.plantUnlocked = new SerializedDictionary<string, bool>(maps[0]);
        g.plantHinted = new SerializedDictionary<string, bool>(maps[1]);
        g.isTriggered = new SerializedDictionary<string, bool>(maps[2]);
        return g;
    }

    public static int Main(string[] args)
    {
        int iterations = args.Length > 0 ? int.Parse(args[0]) : 2000;
        var record = Record();
        var formatter = new BinaryFormatter();
        long bytes = 0;
        for (int i = 0; i < 200; ++i)  // warm up the JIT and the formatter's caches
        {
            var s = new MemoryStream();
            formatter.Serialize(s, record);
            s.Position = 0;
            formatter.Deserialize(s);
        }
        var watch = Stopwatch.StartNew();
        for (int i = 0; i < iterations; ++i)
        {
            var s = new MemoryStream();
            formatter.Serialize(s, record);
            bytes = s.Length;
            s.Position = 0;
            var back = (SerializedGame)formatter.Deserialize(s);
            if (back.isTriggered.Keys.Count != 1000) return 1;
        }
        watch.Stop();
        Console.WriteLine("BinaryFormatter write+read, 3 x 1000 entries ({0} bytes): {1:F1} us per round trip ({2} runs)",
                          bytes, watch.Elapsed.TotalMilliseconds * 1000.0 / iterations, iterations);
        return 0;
    }
}
